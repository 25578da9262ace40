// What a file routine reports: ok, or the system's reason for the failure.
#pragma once

#include <QString>

#include <utility>

namespace platform {

struct IoResult {
    bool ok = true;
    QString reason;
    explicit operator bool() const { return ok; }
    static IoResult failure(QString why) { return { false, std::move(why) }; }
};

} // namespace platform
