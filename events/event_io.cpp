/*
 * Byte streams over a growing memory buffer and over a stdio file. Both follow the same rules: a
 * seek may go up to the end but not past it, truncating only shortens, and trouble shows as a
 * short count or false.
 */
#include "events/event_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

size_t CEvMemStream::read(void* dst, size_t n) {
  const size_t k = std::min(n, data_.size() - std::min(pos_, data_.size()));
  if (k) std::memcpy(dst, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

size_t CEvMemStream::write(const void* src, size_t n) {
  if (n == 0) return 0;
  try {
    // Grows only when the write passes the end: 3 bytes at position 4 of 10 overwrite and keep the
    // size. If memory runs out, data and position stay unchanged.
    if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::memcpy(data_.data() + pos_, src, n);
  pos_ += n;
  return n;
}

bool CEvMemStream::seek(int64_t pos) {
  if (pos < 0 || static_cast<uint64_t>(pos) > data_.size()) return false;
  pos_ = static_cast<size_t>(pos);
  return true;
}

bool CEvMemStream::truncate(int64_t size) {
  if (size < 0 || static_cast<uint64_t>(size) > data_.size()) return false;
  data_.resize(static_cast<size_t>(size));
  pos_ = std::min(pos_, data_.size());
  return true;
}

bool CEvFileStream::openRead(const std::string& path) {
  close();
  f_ = std::fopen(path.c_str(), "rb");
  return f_ != nullptr;
}

bool CEvFileStream::create(const std::string& path) {
  close();
  f_ = std::fopen(path.c_str(), "w+b");
  return f_ != nullptr;
}

void CEvFileStream::close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

size_t CEvFileStream::read(void* dst, size_t n) { return f_ && n ? std::fread(dst, 1, n, f_) : 0; }

size_t CEvFileStream::write(const void* src, size_t n) { return f_ && n ? std::fwrite(src, 1, n, f_) : 0; }

int64_t CEvFileStream::position() const { return f_ ? static_cast<int64_t>(ftello(f_)) : -1; }

bool CEvFileStream::seek(int64_t pos) {
  if (!f_ || pos < 0 || pos > size()) return false;
  return fseeko(f_, static_cast<off_t>(pos), SEEK_SET) == 0;
}

int64_t CEvFileStream::size() const {
  if (!f_) return 0;
  // Buffered bytes are not yet in the file, and fstat would miss them.
  std::fflush(f_);
  struct stat st {};
  if (fstat(fileno(f_), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

bool CEvFileStream::truncate(int64_t size) {
  if (!f_ || size < 0 || size > this->size()) return false;
  std::fflush(f_);
  if (ftruncate(fileno(f_), static_cast<off_t>(size)) != 0) return false;
  // Without the step back, the next write would leave a gap of zeros behind the cut.
  if (position() > size) return seek(size);
  return true;
}
