// Widgets need one QApplication for the whole test run; it is created here before any test.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests never open a real display, and never link the MCP server into the user's Claude clients.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TESMORA_NO_LINK", "1", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
