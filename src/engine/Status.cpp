/*
 * Builds a failed Status whose message ends with the error text.
 */
#include "engine/Status.h"

#include "platform/Env.h"

namespace quillane {

Status Status::FromErrno(int code, std::string_view what) {
  return Error(std::string(what) + ": " + ErrorText(code), code);
}

}  // namespace quillane
