// The hive: its file's text read whole or in pieces, by lines, and handed
// to the readers that index its key lines, read one key's values, or
// follow a single key through the file.
#include "platform/registry/hive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/registry/hive_grammar.h"
#include "platform/registry/hive_index.h"
#include "platform/base/FileDescriptor.h"

namespace registry {
namespace {

// --- Line sources ------------------------------------------------------------

// A file is read in pieces of this size where it is not read whole; its
// first piece also tells how its text is encoded.
constexpr std::size_t kReadPiece = 64 * 1024;

// The lines of a text in memory, from one offset up to another.
class TextLines {
 public:
  TextLines(std::string_view text, std::size_t from, std::size_t to = std::string_view::npos)
      : text_(text.substr(0, to)), next_(from) {}

  // The next line, without its line feed.
  bool Next(std::string_view& line) {
    if (next_ >= text_.size()) return false;
    lineStart_ = next_;
    const void* feed = std::memchr(text_.data() + next_, '\n', text_.size() - next_);
    const std::size_t end = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - text_.data())
                                            : text_.size();
    line = text_.substr(next_, end - next_);
    next_ = feed != nullptr ? end + 1 : end;
    return true;
  }
  std::size_t LineStart() const { return lineStart_; }
  std::size_t Offset() const { return next_; }  // where the next line starts

 private:
  std::string_view text_;
  std::size_t next_;
  std::size_t lineStart_ = 0;
};

// The lines of an open file, read a piece at a time after a start already
// read. A line is held whole however long it is, and stays valid until the
// next call.
class FileLines {
 public:
  FileLines(int descriptor, std::string_view start) : descriptor_(descriptor), buffer_(start) {
    end_ = buffer_.size();
    buffer_.resize(std::max(kReadPiece, end_ + 1));
  }

  bool Next(std::string_view& line) {
    for (;;) {
      const char* data = buffer_.data();
      if (const void* feed = std::memchr(data + searched_, '\n', end_ - searched_)) {
        const auto end = static_cast<std::size_t>(static_cast<const char*>(feed) - data);
        line = std::string_view(data + begin_, end - begin_);
        Consume(end + 1);
        return true;
      }
      searched_ = end_;
      if (!ReadMore()) break;
    }
    if (begin_ == end_) return false;
    line = std::string_view(buffer_.data() + begin_, end_ - begin_);
    Consume(end_);
    return true;
  }
  std::size_t LineStart() const { return lineStart_; }
  std::size_t Offset() const { return base_ + begin_; }
  bool Failed() const { return failed_; }

 private:
  void Consume(std::size_t next) {
    lineStart_ = base_ + begin_;
    begin_ = searched_ = next;
  }

  // Out of line: the rare step, kept out of the loop that Next is inlined into.
  [[gnu::noinline]] bool ReadMore();

  int descriptor_;
  std::string buffer_;
  std::size_t base_ = 0;      // offset in the file of buffer_[0]
  std::size_t begin_ = 0;     // the unread text is [begin_, end_)
  std::size_t end_ = 0;
  std::size_t searched_ = 0;  // no line feed in [begin_, searched_)
  std::size_t lineStart_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};

bool FileLines::ReadMore() {
  if (atEnd_) return false;
  // The line begun moves to the front; the buffer grows only for a line longer than it.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    base_ += begin_;
    end_ -= begin_;
    searched_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer_.data() + end_, buffer_.size() - end_);
    if (count > 0) {
      end_ += static_cast<std::size_t>(count);
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    failed_ = count < 0;
    atEnd_ = true;
    return false;
  }
}

// Opens a regular file for reading, with its size then; a FIFO or a device
// is refused without waiting on it.
win32::FileDescriptor OpenForReading(const std::filesystem::path& file, std::size_t& size) {
  win32::FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (opened.IsOpen() && (::fstat(opened.Get(), &info) != 0 || !S_ISREG(info.st_mode))) opened.Reset();
  size = opened.IsOpen() ? static_cast<std::size_t>(info.st_size) : 0;
  return opened;
}

// The syntax that a file's header, its first line with text, names; the
// lines are left at the body.
template <class Lines>
HiveSyntax ReadHeader(Lines& lines) {
  std::string_view line;
  while (lines.Next(line)) {
    if (!Trim(line).empty()) return SyntaxOfHeader(line);
  }
  return HiveSyntax::Unknown;
}

// Reads a hive's body: hands each key line to the reader and, where it wants
// them, each value line, a hex value with its continuation lines joined.
// A hex value goes on over the next line while its line ends in "\"; every
// other line is one line.
template <class Lines, class Reader>
void ReadBody(Lines& lines, Reader& reader) {
  std::string joined;
  std::string_view raw;
  while (lines.Next(raw)) {
    std::string_view line = TrimLeft(raw);
    if (line.empty()) continue;
    if (line.front() == '[') {
      reader.KeyLine(TrimRight(line), lines.LineStart(), lines.Offset());
      continue;
    }
    if (line.front() != '"' && line.front() != '@') continue;  // comments, metadata, stray text
    line = TrimRight(line);
    const bool continues = line.back() == '\\' && Grammar::IsHexValue(line);
    const bool wanted = reader.WantsValues();
    if (!continues) {
      if (wanted) reader.ValueLine(line);
      continue;
    }
    // Joined by appending, so a value of any length is read in linear time.
    if (wanted) joined.assign(line.substr(0, line.size() - 1));
    bool complete = false;  // a value that the end of the file cuts short is not read
    while (!complete && lines.Next(raw)) {
      const std::string_view piece = Trim(raw);
      complete = piece.empty() || piece.back() != '\\';
      if (wanted) joined += complete ? piece : piece.substr(0, piece.size() - 1);
    }
    if (wanted && complete) reader.ValueLine(TrimRight(joined));
  }
}

// --- Readers -----------------------------------------------------------------

// Whether a lower-case path names the key at another or one below it.
bool IsAtOrBelow(std::string_view path, std::string_view key) {
  if (key.empty()) return true;
  return path.starts_with(key) && (path.size() == key.size() || path[key.size()] == '\\');
}

// Indexes a body: the key lines only.
class IndexReader {
 public:
  IndexReader(const Grammar& grammar, KeyTree& tree) : grammar_(grammar), tree_(tree) {}

  bool WantsValues() const { return false; }
  void ValueLine(std::string_view) {}
  void KeyLine(std::string_view line, std::size_t lineStart, std::size_t lineEnd);
  void Finish(std::size_t end) { tree_.EndSection(static_cast<std::uint32_t>(end)); }

 private:
  const Grammar& grammar_;
  KeyTree& tree_;
  std::string path_;
  std::uint32_t ordinal_ = 0;  // a text below kLargestText has fewer key lines than this counts
};

// Applies every value line it is given to one key.
class ValueReader {
 public:
  ValueReader(const Grammar& grammar, Key& key) : grammar_(grammar), key_(key) {}
  bool WantsValues() const { return true; }
  void ValueLine(std::string_view line) { grammar_.ApplyValueLine(line, key_); }
  void KeyLine(std::string_view, std::size_t, std::size_t) {}

 private:
  const Grammar& grammar_;
  Key& key_;
};

// Follows one key through a whole body: the key lines that list it or a key
// below it, the deletions of it or of a key above it, and its own values.
class SingleKeyReader {
 public:
  SingleKeyReader(const Grammar& grammar, std::string_view path);

  bool WantsValues() const { return inTarget_; }
  void ValueLine(std::string_view line) { grammar_.ApplyValueLine(line, key_); }
  void KeyLine(std::string_view line, std::size_t, std::size_t);

  std::optional<Key> Result() &&;

 private:
  const Grammar& grammar_;
  std::string target_;
  std::string path_;
  Key key_;
  bool exists_ = false;
  bool inTarget_ = false;
};

void IndexReader::KeyLine(std::string_view line, std::size_t lineStart, std::size_t lineEnd) {
  tree_.EndSection(static_cast<std::uint32_t>(lineStart));
  const Grammar::KeyLineKind kind = grammar_.ReadKeyLine(line, path_);
  if (kind == Grammar::KeyLineKind::NoKey) return;
  LowerCase(path_);
  if (kind == Grammar::KeyLineKind::Deletion) {
    if (!path_.empty()) tree_.Delete(path_, ++ordinal_);
  } else {
    tree_.List(path_, ++ordinal_, static_cast<std::uint32_t>(lineEnd));
  }
}

SingleKeyReader::SingleKeyReader(const Grammar& grammar, std::string_view path) : grammar_(grammar), target_(path) {
  LowerCase(target_);
  exists_ = target_.empty();  // the root is always there
}

void SingleKeyReader::KeyLine(std::string_view line, std::size_t, std::size_t) {
  inTarget_ = false;
  if (!grammar_.MayConcern(line, target_)) return;
  const Grammar::KeyLineKind kind = grammar_.ReadKeyLine(line, path_);
  if (kind == Grammar::KeyLineKind::NoKey) return;
  LowerCase(path_);
  if (kind == Grammar::KeyLineKind::Deletion) {
    if (!path_.empty() && IsAtOrBelow(target_, path_)) {
      exists_ = false;
      key_.values.clear();
    }
  } else if (path_ == target_) {
    exists_ = inTarget_ = true;
  } else if (IsAtOrBelow(path_, target_)) {
    exists_ = true;
  }
}

std::optional<Key> SingleKeyReader::Result() && {
  if (!exists_) return std::nullopt;
  return std::move(key_);
}

struct KeyRead {
  HiveSyntax syntax = HiveSyntax::Unknown;
  std::optional<Key> key;
};

template <class Lines>
KeyRead ReadOneKey(Lines& lines, TextForm form, std::string_view path) {
  KeyRead read;
  read.syntax = ReadHeader(lines);
  if (read.syntax == HiveSyntax::Unknown) return read;
  const Grammar grammar(read.syntax, form);
  SingleKeyReader reader(grammar, path);
  ReadBody(lines, reader);
  read.key = std::move(reader).Result();
  return read;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  const std::size_t length = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i) {
    const auto left = static_cast<unsigned char>(Lower(a[i]));
    const auto right = static_cast<unsigned char>(Lower(b[i]));
    if (left != right) return left < right;
  }
  return a.size() < b.size();
}

// A file's text, held by a hive for its lifetime. The buffer is not cleared
// before it is read into, so that a large file costs one pass, not two.
class Hive::FileText {
 public:
  FileText() = default;
  explicit FileText(std::string_view text) {
    Reserve(text.size());
    if (!text.empty()) std::memcpy(bytes_.get(), text.data(), text.size());
    size_ = text.size();
  }

  std::string_view View() const { return {bytes_.get(), size_}; }

  // Appends what is left of a file, up to limit bytes in all; false on a read error.
  bool ReadFrom(int descriptor, std::size_t expected, std::size_t limit) {
    // One byte more than expected, so that the end shows without growing.
    Reserve(std::min(limit, std::max(size_, expected) + 1));
    while (size_ < limit) {
      if (size_ == capacity_) Reserve(std::min(limit, capacity_ * 2));
      const ssize_t count = ::read(descriptor, bytes_.get() + size_, capacity_ - size_);
      if (count > 0) {
        size_ += static_cast<std::size_t>(count);
      } else if (count == 0) {
        break;
      } else if (errno != EINTR) {
        return false;
      }
    }
    return true;
  }

 private:
  void Reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    // Left uninitialised: the read fills it. Not make_unique_for_overwrite: the
    // medium is built with g++ 10, whose library lacks it.
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (size_ > 0) std::memcpy(larger.get(), bytes_.get(), size_);
    bytes_ = std::move(larger);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A whole file's text with the index of its key lines.
class Hive::Index {
 public:
  Index(FileText text, std::size_t bodyStart, Grammar grammar) : text_(std::move(text)), grammar_(grammar) {
    TextLines lines(text_.View(), bodyStart);
    IndexReader reader(grammar_, tree_);
    ReadBody(lines, reader);
    reader.Finish(text_.View().size());
  }

  const KeyTree& Tree() const { return tree_; }

  Key ValuesOf(std::uint32_t node) const {
    Key key;
    tree_.ForEachLiveSection(node, [&](const KeyTree::Section& section) {
      TextLines lines(text_.View(), section.begin, section.end);
      ValueReader reader(grammar_, key);
      ReadBody(lines, reader);
    });
    return key;
  }

 private:
  FileText text_;
  Grammar grammar_;
  KeyTree tree_;
};

struct Hive::ParsedKeys {
  std::mutex mutex;
  std::unordered_map<std::string, Key> keys;  // by lower-case path; a key stays where it is
};

Hive::Hive() : parsedKeys_(std::make_unique<ParsedKeys>()) {}
Hive::Hive(Hive&&) noexcept = default;
Hive& Hive::operator=(Hive&&) noexcept = default;
Hive::~Hive() = default;

Hive Hive::FromContents(FileText contents) {
  Hive hive;
  const Encoding encoding = EncodingOf(contents.View().substr(0, kReadPiece));
  std::size_t start = encoding.markLength;
  if (encoding.form == TextForm::Utf16) {
    contents = FileText(Utf16BytesToAnsi(contents.View().substr(start)));
    start = 0;
  }
  TextLines lines(contents.View(), start);
  hive.syntax_ = ReadHeader(lines);
  if (hive.syntax_ != HiveSyntax::Unknown) {
    const std::size_t bodyStart = lines.Offset();
    hive.index_ = std::make_unique<Index>(std::move(contents), bodyStart, Grammar(hive.syntax_, encoding.form));
  }
  return hive;
}

Hive Hive::Parse(std::string_view fileContents) {
  if (fileContents.size() >= kLargestText) return Hive();
  return FromContents(FileText(fileContents));
}

std::optional<Hive> Hive::Load(const std::filesystem::path& file) {
  std::size_t size = 0;
  const win32::FileDescriptor opened = OpenForReading(file, size);
  if (!opened.IsOpen() || size >= kLargestText) return std::nullopt;
  FileText contents;
  if (!contents.ReadFrom(opened.Get(), size, kLargestText)) return std::nullopt;
  if (contents.View().size() >= kLargestText) return std::nullopt;
  return FromContents(std::move(contents));
}

std::optional<Hive> Hive::LoadKey(const std::filesystem::path& file, std::string_view path) {
  std::size_t size = 0;
  const win32::FileDescriptor opened = OpenForReading(file, size);
  if (!opened.IsOpen()) return std::nullopt;
  FileText start;
  if (!start.ReadFrom(opened.Get(), kReadPiece, kReadPiece)) return std::nullopt;
  const Encoding encoding = EncodingOf(start.View());

  KeyRead read;
  if (encoding.form == TextForm::Utf16) {
    // Only version 5.00 exports come as UTF-16, and they are small: converted whole.
    if (!start.ReadFrom(opened.Get(), size, kLargestText)) return std::nullopt;
    const std::string text = Utf16BytesToAnsi(start.View().substr(encoding.markLength));
    TextLines lines(text, 0);
    read = ReadOneKey(lines, encoding.form, path);
  } else {
    FileLines lines(opened.Get(), start.View().substr(encoding.markLength));
    read = ReadOneKey(lines, encoding.form, path);
    if (lines.Failed()) return std::nullopt;
  }
  Hive hive;
  hive.syntax_ = read.syntax;
  std::string lowerPath(path);
  LowerCase(lowerPath);
  if (read.key) hive.parsedKeys_->keys.emplace(std::move(lowerPath), std::move(*read.key));
  return hive;
}

const Key* Hive::FindKey(std::string_view path) const {
  if (!parsedKeys_) return nullptr;  // moved from
  std::string lowerPath(path);
  LowerCase(lowerPath);
  std::lock_guard lock(parsedKeys_->mutex);
  auto& keys = parsedKeys_->keys;
  if (const auto found = keys.find(lowerPath); found != keys.end()) return &found->second;
  if (!index_) return nullptr;
  const KeyTree& tree = index_->Tree();
  const std::uint32_t node = tree.Find(lowerPath);
  if (node == KeyTree::kNone || !tree.Exists(node)) return nullptr;
  return &keys.emplace(std::move(lowerPath), index_->ValuesOf(node)).first->second;
}

std::size_t Hive::KeyCount() const {
  if (index_) return index_->Tree().ExistingCount();
  return parsedKeys_ ? parsedKeys_->keys.size() : 0;
}

}  // namespace registry
