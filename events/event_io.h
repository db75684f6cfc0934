// The byte stream that event chunks are written to and read from: a document file being written
// or read, an event file, or memory. Counts are returned, never thrown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class IEvStream {
 public:
  virtual ~IEvStream() = default;
  virtual size_t read(void* dst, size_t n) = 0;
  virtual size_t write(const void* src, size_t n) = 0;
  virtual int64_t position() const = 0;
  virtual bool seek(int64_t pos) = 0;  // absolute; false outside 0 .. size
  virtual int64_t size() const = 0;
  virtual bool truncate(int64_t size) = 0;  // cut the stream at size (not beyond its end)
};

// Memory-backed stream that grows as it is written.
class CEvMemStream final : public IEvStream {
 public:
  CEvMemStream() = default;
  explicit CEvMemStream(std::vector<uint8_t> data) : data_(std::move(data)) {}

  size_t read(void* dst, size_t n) override;
  size_t write(const void* src, size_t n) override;
  int64_t position() const override { return static_cast<int64_t>(pos_); }
  bool seek(int64_t pos) override;
  int64_t size() const override { return static_cast<int64_t>(data_.size()); }
  bool truncate(int64_t size) override;

  const std::vector<uint8_t>& data() const { return data_; }
  std::vector<uint8_t>& data() { return data_; }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
};

// File-backed stream.
class CEvFileStream final : public IEvStream {
 public:
  CEvFileStream() = default;
  ~CEvFileStream() override { close(); }
  CEvFileStream(const CEvFileStream&) = delete;
  CEvFileStream& operator=(const CEvFileStream&) = delete;

  bool openRead(const std::string& path);
  bool create(const std::string& path);  // creates or truncates, for reading and writing
  void close();
  bool isOpen() const { return f_ != nullptr; }

  size_t read(void* dst, size_t n) override;
  size_t write(const void* src, size_t n) override;
  int64_t position() const override;
  bool seek(int64_t pos) override;
  int64_t size() const override;
  bool truncate(int64_t size) override;

 private:
  std::FILE* f_ = nullptr;
};
