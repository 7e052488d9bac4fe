// The program's own start-up, reporting its first paint.
#include <memory>

#include "FirstPaint.h"
#include "Startup.h"
#include "Unit1.h"

int main(int argc, char** argv) {
    std::unique_ptr<bench::FirstPaint> watcher;
    return runProgram(argc, argv, [&](TForm1& form) { watcher = std::make_unique<bench::FirstPaint>(form); });
}
