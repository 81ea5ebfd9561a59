#pragma once

// A real X server of the suite's own, for the suites that need what only one gives: titles that a window
// manager reads, pointer motion that the server itself delivers. The suite's main() starts it before the
// QApplication exists and chooses the platform by the outcome.

#include <QStandardPaths>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pbk::test {

class XServer {
public:
    // Starts Xvfb on a free display and points DISPLAY at it, when Xvfb is installed.
    XServer() {
        if (!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            m_running = start();
    }
    ~XServer() {
        if (m_server > 0) {
            ::kill(m_server, SIGTERM);
            ::waitpid(m_server, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return m_running; }

    // The platform to run the suite on: the server, or offscreen where none could start, in which case
    // the suite skips.
    const char* platform() const { return m_running ? "xcb" : "offscreen"; }

private:
    bool start() {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return false;
        m_server = ::fork();
        if (m_server < 0)
            return false;
        if (m_server == 0) {
            ::close(pipeFds[0]);
            // The server never outlives the test, and keeps none of its output open: a test that dies must
            // not leave CTest waiting on a pipe the server still holds.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int quiet = ::open("/dev/null", O_RDWR);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            const std::string fd = std::to_string(pipeFds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        std::string display;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            display += c;
        ::close(pipeFds[0]);
        if (display.empty())
            return false;
        ::setenv("DISPLAY", (":" + display).c_str(), 1);
        return true;
    }

    pid_t m_server = -1;
    bool m_running = false;
};

} // namespace pbk::test
