// A planted cycle for layers.sh: the menu's object needs a handler that the
// window's folder defines, while the window's object needs the menu.
struct Form {
    void popup();
    void windowSub_Click();
};

void Form::popup()
{
    windowSub_Click();
}
