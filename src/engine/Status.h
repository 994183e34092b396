// Status: the outcome of a core operation that can fail: success, or a message for the user and,
// when a system call failed, its errno value.
#pragma once

#include <string>
#include <string_view>

namespace quillane {

class Status {
 public:
  Status() = default;  // success

  static Status Error(std::string message, int code = 0) {
    Status s;
    s.failed_ = true;
    s.code_ = code;
    s.message_ = std::move(message);
    return s;
  }
  // A failed system call: "what: the system's text for code".
  static Status FromErrno(int code, std::string_view what);

  bool Ok() const { return !failed_; }
  // The errno value of a failed system call; 0 for other failures and for success.
  int Code() const { return code_; }
  const std::string& Message() const { return message_; }

 private:
  bool failed_ = false;
  int code_ = 0;
  std::string message_;
};

}  // namespace quillane
