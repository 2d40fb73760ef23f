#pragma once

#include <new>
#include <vector>

#include "classlib/cobject.h"
#include "classlib/cstring.h"
#include "classlib/exceptions.h"

/// A growable array of elements; index errors raise CInvalidArgException and
/// allocation failure CMemoryException.
template <typename T>
class CArrayOf : public CObject {
 public:
  int GetSize() const { return static_cast<int>(m_data.size()); }
  int GetCount() const { return GetSize(); }
  bool IsEmpty() const { return m_data.empty(); }

  const T& GetAt(int index) const { return m_data[Check(index)]; }
  T& ElementAt(int index) { return m_data[Check(index)]; }
  void SetAt(int index, T value) { m_data[Check(index)] = std::move(value); }
  const T& operator[](int index) const { return GetAt(index); }
  T& operator[](int index) { return ElementAt(index); }

  /// Appends value and gives its index.
  int Add(T value) {
    WithMemoryException([&] { m_data.push_back(std::move(value)); });
    return GetSize() - 1;
  }
  /// Elements below both sizes stay; new ones start default-constructed.
  void SetSize(int size) {
    if (size < 0) throw CInvalidArgException();
    WithMemoryException([&] { m_data.resize(static_cast<size_t>(size)); });
  }
  void RemoveAll() { m_data.clear(); }

  const std::vector<T>& data() const { return m_data; }

 private:
  size_t Check(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_data.size()) throw CInvalidArgException();
    return static_cast<size_t>(index);
  }
  std::vector<T> m_data;
};

class CByteArray : public CArrayOf<BYTE> {};
