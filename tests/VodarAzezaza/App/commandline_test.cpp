/*
 * Runs CommandLine::read over a table of argument lists, each placed after the program name, and
 * checks which ask wins and which word is reported as refused.
 */
#include "commandline.h"

#include <gtest/gtest.h>

TEST(CommandLine, TheToolkitsOptionsPassAndAnyOtherOptionIsRefused)
{
    using Ask = CommandLine::Ask;
    struct Case {
        QStringList arguments;  // after the program
        Ask ask;
        // The refused word; in every case here it is empty unless ask is Unknown.
        QString option;
    };
    const Case cases[] = {
        {{}, Ask::Run, {}},
        {{"-demo", "vodarazezaza://add?title=milk"}, Ask::Run, {}},
        {{"-platform", "offscreen", "-style=fusion", "--reverse", "-qwindowtitle", "-odd title"}, Ask::Run, {}},
        // The value of a toolkit option is never read as an option.
        {{"-display", ":1", "-demo"}, Ask::Run, {}},
        {{"--help"}, Ask::Help, {}},
        {{"-demo", "--version"}, Ask::Version, {}},
        // The first word that asks decides.
        {{"--bogus", "--help"}, Ask::Unknown, "--bogus"},
        {{"--help", "--bogus"}, Ask::Help, {}},
        {{"--demo"}, Ask::Unknown, "--demo"},
        {{"-reverse=yes"}, Ask::Unknown, "-reverse=yes"},
        {{"-"}, Ask::Unknown, "-"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's arguments.
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = CommandLine::read(QStringList{"VodarAzezaza"} + c.arguments);
        EXPECT_EQ(line.ask, c.ask);
        EXPECT_EQ(line.option, c.option);
    }
}
