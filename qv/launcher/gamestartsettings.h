#pragma once
// How to start the game, from the launcher's command line: the product id and the
// game program's path, arguments and working folder.
//
// The launcher's switches ("value": the next word is the switch's value):
//   fallback                        patches come from the alternative patch host
//   gameargs            value      command line of the game program (base64 of UTF-16LE, or plain with nob64)
//   gameexe             value      path of the game program (base64 of UTF-16LE, or plain with nob64)
//   gameversion         value      version of the game; required
//   gamewdir            value      working folder of the game program (base64 of UTF-16LE, or plain with nob64)
//   httpproxy           value      HTTP proxy for this run; also written to settings.ini
//   lng                 value      language of the texts; saved as LastLanguage (else lang.txt, else en-US)
//   nob64                          gameexe, gameargs and gamewdir are plain text
//   nohttpproxy                    never use an HTTP proxy
//   nopatching                     no patch check at start
//   nowatchdog                     the watchdog thread does not watch
//   patch_host          value      base URL of the patches
//   patchversion        value      version folder of the launcher's own patch to use
//   planbtest                      "/plan_b" is appended to the patch host
//   prodid              value      product id of the game; required
//   quicklaunch                    the game starts without the countdown
//   satellite_list_url  value      host the online API proxy is asked about an HTTP proxy for
//   sleep               value      milliseconds to pause before start-up continues
//   sorvanecookie       value      cookie handed to the online API proxy; required
//   sorvanedev                     development back end for the satellite list and the patches
//   sorvanedllversion              shows the launcher information box at start
//   sorvanenetstat                 shows the network traffic of the run at exit
//   sorvanepassword     value      password for the log-in (else settings.ini)
//   sorvaneuat                     acceptance back end for the satellite list and the patches
//   sorvaneusername     value      user name for the log-in (else settings.ini)
//   workdir             value      folder made current before anything else
// Numeric values are read with the C atoi rules (anything else gives 0).

#include <cstdint>

#include "qv/common/str.h"

namespace qv::common {
class CommandLine;
}

namespace qv::launcher {

class GameStartSettings {
public:
    // Built from the process's command line on first use; never destroyed.
    static GameStartSettings* GetInstance();

    // The test seam: built from a given command line.
    explicit GameStartSettings(const qv::common::CommandLine& commandLine);

    int32_t GetProductId() const { return myProductId; }
    const qv::common::Str16& GetGameExe() const { return myGameExe; }
    const qv::common::Str16& GetGameArgs() const { return myGameArgs; }
    const qv::common::Str16& GetGameWorkingDirectory() const { return myGameWorkingDirectory; }

    // A switch value as a game value: plain bytes one character each, or base64 of
    // UTF-16LE ending at the first zero character (an odd last byte is dropped; text
    // that does not decode gives an empty value).
    static qv::common::Str16 DecodeGameValue(const char* value, bool plain);

private:
    int32_t myProductId = 0;
    qv::common::Str16 myGameExe;
    qv::common::Str16 myGameArgs;
    qv::common::Str16 myGameWorkingDirectory;
};

} // namespace qv::launcher
