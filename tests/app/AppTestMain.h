#pragma once

#include <QTest>

#include "errorbox/Application.h"

// Runs a Qt Test object inside the program's own application object, so that exceptions
// from handlers reach the error box exactly as they do in the program.
#define TIMEJOURNAL_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char** argv) {                                                              \
        TApplication application(argc, argv);                                                      \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
