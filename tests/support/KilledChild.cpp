#include "KilledChild.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace QuillTesting {

KilledChild runAndKill(const std::function<void(int reportFD)>& work, int wanted)
{
    KilledChild result;
    int fds[2];
    if (pipe(fds) != 0) {
        result.unexpectedEnd = "no pipe";
        return result;
    }
    pid_t child = fork();
    if (child < 0) {
        result.unexpectedEnd = "no fork";
        return result;
    }
    if (child == 0) {
        close(fds[0]);
        work(fds[1]);
        _exit(5); // work never returns
    }
    close(fds[1]);
    int value = 0;
    for (int seen = 0; seen < wanted && read(fds[0], &value, sizeof value) == sizeof value; ++seen)
        result.reported.insert(value);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status))
        result.unexpectedEnd = "the child ended on its own with status " + std::to_string(WEXITSTATUS(status));
    while (read(fds[0], &value, sizeof value) == sizeof value)
        result.reported.insert(value);
    close(fds[0]);
    return result;
}

void report(int reportFD, int value)
{
    if (write(reportFD, &value, sizeof value) != sizeof value)
        _exit(4);
}

} // namespace QuillTesting
