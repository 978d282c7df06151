// main() of a window test program: the offscreen platform unless another is asked for, and no
// proxy between the tests and their servers on loopback.
#pragma once

#include <QApplication>
#include <QTest>

#define ORVELA_GUI_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char** argv) {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        for (const char* name :                                                                    \
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) \
            qunsetenv(name);                                                                       \
        QApplication application(argc, argv);                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
