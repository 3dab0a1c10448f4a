// Where the Studio joins the launcher: "Manage servers" asks for it here. The Studio entity itself
// comes with the Studio module; until then the guards hold and nothing opens.
#include "main/launcher.h"

namespace launcher {

void Launcher::open_studio(Cx&) {
    if (installing_update || !session) return;
}

}  // namespace launcher
