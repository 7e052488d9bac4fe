#pragma once

#include <functional>

class TForm1;

// The whole program: the application object with its icon, the main window in Form1, and
// the event loop until the window is closed. `whenCreated` sees the window before it is
// shown; the start-up benchmark watches it from there.
int runProgram(int& argc, char** argv, const std::function<void(TForm1&)>& whenCreated = {});
