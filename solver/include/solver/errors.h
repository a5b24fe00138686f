// The error classes of Velmora. Every error the program raises is one of these;
// they travel as exceptions to the place that is meant to catch them (in the
// program, the event loop's error display).
#pragma once

#include <exception>
#include <string>
#include <utility>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A text that is not a number: "'<text>' is not a valid floating point value".
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A result beyond the range the computation allows.
class EOverflow : public Exception {
 public:
  EOverflow() : Exception("Floating point overflow") {}
};

// The silent abort: dropped by the error display without a word.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// File errors of the data and result commands.
class EStreamError : public Exception {
 public:
  using Exception::Exception;
};

class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
 public:
  EWriteError() : EStreamError("Stream write error") {}
};

// Appends a full stop to a message that ends in a character whose code is
// above that of the full stop (a letter or digit, say), as the error display
// shows messages. "Access denied" -> "Access denied."; "(x)" stays "(x)".
inline std::string WithFullStop(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}
