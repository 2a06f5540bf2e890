// The terminal velthorn runs on is left as it was found: the password prompt hides what is typed,
// and gives the echo back however the prompt ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>

#include "support/TestSupport.h"

using namespace velthorn::test;

namespace {

// A pseudo-terminal for a child: the parent keeps the master and a look at the terminal's modes.
struct Terminal {
    Terminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        name = ptsname(master);
        watch = open(name.constData(), O_RDWR | O_NOCTTY);
    }
    ~Terminal() {
        if (watch >= 0) close(watch);
        if (master >= 0) close(master);
    }
    bool Echoes() const {
        termios modes{};
        tcgetattr(watch, &modes);
        return (modes.c_lflag & ECHO) != 0;
    }
    // What the terminal shows until `text` appears (or 30 s pass).
    QByteArray ReadUntil(const QByteArray& text) const {
        QByteArray shown;
        pollfd ready{master, POLLIN, 0};
        while (!shown.contains(text) && poll(&ready, 1, 30000) > 0) {
            char buffer[512];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            shown.append(buffer, n);
        }
        return shown;
    }
    int master = -1;
    int watch = -1;
    QByteArray name;
};

// How the child ended, waiting at most 30 s (then it is killed: -1).
int EndOf(pid_t child) {
    int status = 0;
    for (int i = 0; i < 3000; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return status;
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

TEST(PasswordPrompt, GivesTheEchoBackWhenInterrupted) {
    struct Case {
        const char* name;
        int signal;
        bool typed;  // Ctrl+C typed on the terminal; else the signal is sent
    };
    for (const Case& c : {Case{"Ctrl+C typed", SIGINT, true}, Case{"terminate", SIGTERM, false},
                          Case{"hang-up", SIGHUP, false}}) {
        SCOPED_TRACE(c.name);
        Terminal terminal;
        ASSERT_GE(terminal.watch, 0);
        ASSERT_TRUE(terminal.Echoes());
        const QByteArray program = QFile::encodeName(Program("velthorn"));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The terminal becomes the child's own, as a shell's is.
            setsid();
            const int own = open(terminal.name.constData(), O_RDWR);
            ioctl(own, TIOCSCTTY, 0);
            for (int stream : {0, 1, 2})
                dup2(own, stream);
            unsetenv("VELTHORN_PASSWORD");
            execl(program.constData(), program.constData(), "--price-list", "list.db", "--server",
                  "shop", "--database", "stock", "--login", "sa", static_cast<char*>(nullptr));
            _exit(127);
        }
        const QByteArray shown = terminal.ReadUntil("Password for sa on shop");
        if (!shown.contains("Password for sa on shop")) {
            kill(child, SIGKILL);  // no child is left behind by the failing case
            EndOf(child);
            FAIL() << shown.toStdString();
        }
        EXPECT_FALSE(terminal.Echoes());  // what is typed now is not shown
        if (c.typed) {
            EXPECT_EQ(write(terminal.master, "\x03", 1), 1);
        } else {
            kill(child, c.signal);
        }
        const int status = EndOf(child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_TRUE(terminal.Echoes());
    }
}

}  // namespace

namespace {

// Bytes a terminal acts on rather than shows: every C0 control but the line feed, DEL.
bool HoldsRawControls(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n') || u == 0x7F) return true;
    }
    return false;
}

TEST(TerminalText, NamesAndHeadingsFromFilesReachItEscaped) {
    DemoWorkspace demo("P.64 (Bar)", 300, 20000);
    // Names that would clear the screen, ring the bell and retitle the terminal.
    Exec(demo.workspace.priceList(),
         "UPDATE PriceList_1 SET TName = 'x' || char(27) || '[2J' || char(7) || char(0) || 'y' "
         "|| char(27) || ']0;owned' || char(7)");
    const Outcome run = RunVelthorn(demo.Paths() + QStringList{"--preview"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(HoldsRawControls(run.out)) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("x\\x1B[2J\\x07\\x00y\\x1B]0;owned\\x07"))
        << run.out.toStdString();

    // A heading with the same, in the error that names the headings found.
    const QString supplier = demo.workspace.Path("list.csv");
    WriteContent(supplier, "Part\x1B[2J,Price\x07\nA-1,10\n");
    const Outcome prepared =
        RunVelthorn({"--prepare", supplier, "--out", demo.workspace.Path("LIST.db")});
    EXPECT_EQ(prepared.exitCode, 1);
    EXPECT_FALSE(HoldsRawControls(prepared.err)) << prepared.err.toStdString();
    EXPECT_TRUE(prepared.err.contains("'Part\\x1B[2J'")) << prepared.err.toStdString();
}

}  // namespace
