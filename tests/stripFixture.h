// A shown strip window over a fresh document, with txtMain made exactly as
// wide as a sample text in its own font, so that wrapping is known whatever
// font the machine has.
#pragma once

#include "core/mdlPublic.h"
#include "platform/twips.h"
#include "window/frmMain.h"

#include <QFontMetricsF>
#include <QTest>
#include <QTextCursor>

#include <cmath>
#include <memory>

class Strip {
public:
    // The document `lines` with `current` shown, as a key command leaves it.
    explicit Strip(const QStringList& lines = {QString()}, int current = 0)
    {
        mdlPublic::ResetState();
        form = std::make_unique<frmMain>();
        box = form->txtMain;
        mdlPublic::vntLines = lines;
        mdlPublic::intLine = current;
        mdlPublic::intAnchor = -1;
        form->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(form.get());
        fitRow(QString(10, u'x'));
        mdlPublic::ShowLine(lines.at(current));
        mdlPublic::ShowLineNumber();
        box->setFocus();
    }

    ~Strip()
    {
        form.reset();
        mdlPublic::ResetState();
    }

    // One display row holds `sample` and not one character more.
    void fitRow(const QString& sample)
    {
        const QFontMetricsF fm(box->font());
        const double px = fm.horizontalAdvance(sample) + fm.horizontalAdvance(sample.back()) / 2;
        form->setWidth(box->Left() + float(platform::pixelsToTwips(int(std::ceil(px)))));
        QCoreApplication::processEvents();
    }

    void select(int anchor, int position)
    {
        box->setSelection(anchor, position);
    }

    // The document as the user sees it: the store with the box's live text.
    QStringList document() const
    {
        QStringList d = mdlPublic::vntLines.list();
        d[mdlPublic::intLine] = box->Text();
        return d;
    }

    QString label() const { return form->lblLine->text(); }

    std::unique_ptr<frmMain> form;
    TextBox* box = nullptr;
};
