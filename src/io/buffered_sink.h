#ifndef CHATMIND_IO_BUFFERED_SINK_H_
#define CHATMIND_IO_BUFFERED_SINK_H_

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "io/mind_file.h"

namespace chatmind {

// Gathers the many short lines of a mind file into few large writes.
class BufferedSink : public ByteSink {
 public:
  // `write_all` writes every byte it is given, or returns the error that
  // stopped it.
  explicit BufferedSink(std::function<std::error_code(std::string_view)> write_all);

  bool Write(std::string_view bytes) override;

  // Writes what is gathered. Returns false once any write has failed.
  bool Flush();

  // The error of the first write that failed; empty while none has.
  std::error_code error() const { return error_; }

 private:
  bool Check(std::error_code error);

  std::function<std::error_code(std::string_view)> write_all_;
  std::string buffer_;
  std::error_code error_;
};

}  // namespace chatmind

#endif  // CHATMIND_IO_BUFFERED_SINK_H_
