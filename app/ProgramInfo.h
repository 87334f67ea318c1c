// What the program says about itself.
#pragma once

// Printed by --version, after kProgramFile and before the version.
inline constexpr const char* kProgramName = "Korvantis POS Server Service";
// The header includes nothing, so the KORVANTIS_VERSION macro must be defined before this line is
// compiled.
inline constexpr const char* kProgramVersion = KORVANTIS_VERSION;
// The file name: the application title and the single-instance names come from it.
inline constexpr const char* kProgramFile = "KorvantisServerService";

// Printed to standard output by --help. Its ports, marker, reply size and exit statuses are
// written out by hand, so they must be kept in step with the discovery constants and TExitStatus.
inline constexpr const char* kUsage =
    "Usage: KorvantisServerService [--headless]\n"
    "       KorvantisServerService --help | --version\n"
    "\n"
    "Answers the discovery requests of the point-of-sale stations: every UDP datagram\n"
    "on port 17007 holding \"KORVANTIS_POS_SERVER\" gets a 500-byte reply at the\n"
    "requester's port 17008 with the address it was seen from, this computer's name and\n"
    "the data path.\n"
    "\n"
    "Options:\n"
    "  --headless  run without window (also when no display can be had); each answered\n"
    "              request is written to standard output, failures to standard error;\n"
    "              SIGINT and SIGTERM end the program\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "Qt's own options, written with one dash (-platform NAME, -style NAME), go to Qt.\n"
    "\n"
    "The data path is the value \"Data Path\" of\n"
    "HKEY_LOCAL_MACHINE\\Software\\Orlanvey\\Korvantis\\Application (see korvantis-reg);\n"
    "KORVANTIS_REGISTRY names the folder of the registry hives\n"
    "(default /etc/korvantis/registry).\n"
    "\n"
    "Exit status: 0 ended on request, or another copy runs already; 1 another start-up\n"
    "failure; 2 command line not understood; 3 port 17007 could not be opened;\n"
    "4 the settings could not be read.\n"
    "\n"
    "More in the manual: man KorvantisServerService\n";
