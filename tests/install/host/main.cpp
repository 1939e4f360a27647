// A host of the installed library: reaches it through its public header alone and prints what
// the install test checks.
#include <iostream>

#include <sonabrix/cSonabrix.h>

int main() {
    sonabrix::cSonabrix control;
    std::cout << control.SecondsAsTimeString(3661) << '\n';
    std::cout << sonabrix::cSonabrix::Picture().size() << '\n';
    std::cout << control.Init() << '\n';
    return 0;
}
