#pragma once

#include <string_view>

#include "classlib/types.h"

class CArchive;
class CObject;

/// Run-time description of a class: its name, schema number, base and factory.
struct CRuntimeClass {
  const char* m_lpszClassName;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();  // null for classes that cannot be created by name
  const CRuntimeClass* m_pBaseClass;

  /// A new default-constructed object, or null when the class has no factory.
  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  bool IsDerivedFrom(const CRuntimeClass* base) const;

  /// The registered serialisable class of that name, or null.
  static const CRuntimeClass* FromName(std::string_view name);
};

/// Enters a class into the registry of serialisable classes when constructed.
/// Declare one at namespace scope next to the class's definition.
struct CClassRegistration {
  explicit CClassRegistration(const CRuntimeClass* cls);
};

/// Root of the serialisable classes.
class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  /// Stores or loads the object through the archive; the root class has nothing to move.
  virtual void Serialize(CArchive& ar);
  bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

  static const CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};
