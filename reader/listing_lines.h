#pragma once

// Where a listing goes, line by line: "LABEL: VALUE" lines on a stream (the
// programs), or each line's label and value kept apart (the page's rows).

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

class ListingLines {
 public:
  virtual ~ListingLines() = default;
  /// Starts a line with its label; the line's value is written to the stream given,
  /// until End.
  virtual std::ostream& Begin(std::string_view label) = 0;
  /// Ends the line begun last.
  virtual void End() = 0;
};

/// Each line as "LABEL: VALUE" and a line end, the value written straight through.
class StreamListing final : public ListingLines {
 public:
  explicit StreamListing(std::ostream& out) : m_out(out) {}
  std::ostream& Begin(std::string_view label) override {
    m_out.write(label.data(), static_cast<std::streamsize>(label.size()));
    m_out << ": ";
    return m_out;
  }
  void End() override { m_out << '\n'; }

 private:
  std::ostream& m_out;
};

/// Each line's label and value handed to Line once the line ends.
class RowListing : public ListingLines {
 public:
  std::ostream& Begin(std::string_view label) override {
    m_label.assign(label);
    m_value.str(std::string());
    m_value.clear();
    return m_value;
  }
  void End() override { Line(m_label, m_value.str()); }

 protected:
  virtual void Line(std::string_view label, std::string_view value) = 0;

 private:
  std::string m_label;
  std::ostringstream m_value;
};
