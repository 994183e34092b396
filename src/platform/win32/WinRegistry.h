// The current user's registry (HKEY_CURRENT_USER) as the core's UserRegistry.
#pragma once

#include "platform/Env.h"

namespace quillane {

UserRegistry& CurrentUserRegistry();

}  // namespace quillane
