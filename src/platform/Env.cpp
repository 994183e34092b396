#include "platform/Env.h"

namespace quillane {

int TEnv::WriteFileAtomically(const std::string& path, std::string_view data) {
  std::unique_ptr<TAtomicFile> file;
  int err = CreateAtomicFile(path, file);
  if (err == 0) err = file->Append(data);
  if (err == 0) err = file->Commit();
  return err;
}

}  // namespace quillane
