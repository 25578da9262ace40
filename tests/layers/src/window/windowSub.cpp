// The other half of the planted cycle (tests/layers/src/menu/popup.cpp).
struct Form {
    void popup();
    void windowSub_Click();
};

void Form::windowSub_Click()
{
    popup();
}
