// NorwendGameLauncher: the entry runs the whole launcher; every end goes through the
// launcher's exit, which flushes the logs and ends the process without destructors.

#include "qv/launcher/launcherentry.h"

int main()
{
    qv::launcher::ExitLauncher(qv::launcher::RunLauncher());
    return 0;
}
