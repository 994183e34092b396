#include "platform/Env.h"

namespace quillane {

int Env::WriteFileAtomically(const std::string& path, std::string_view data) {
  std::unique_ptr<AtomicFile> file;
  int err = CreateAtomicFile(path, file);
  if (err == 0) err = file->Append(data);
  if (err == 0) err = file->Commit();
  return err;
}

}  // namespace quillane
