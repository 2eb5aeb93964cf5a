// The unit's counted reference to a COM interface, as the language counts an
// interface variable: one reference held, released when the variable goes.
#pragma once

#include <utility>

namespace ShellLinks {

template <typename Interface>
class InterfaceReference {
 public:
  InterfaceReference() = default;
  InterfaceReference(const InterfaceReference&) = delete;
  InterfaceReference& operator=(const InterfaceReference&) = delete;
  ~InterfaceReference() { Assign(nullptr); }

  Interface* Get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }

  // Takes over a reference the caller holds, releasing the one held before.
  void Assign(Interface* owned) {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = owned;
  }
  // Hands the reference to the caller.
  Interface* Detach() { return std::exchange(pointer_, nullptr); }
  // Where a call that returns a new reference through an out parameter puts it.
  void** Out() {
    Assign(nullptr);
    return reinterpret_cast<void**>(&pointer_);
  }

 private:
  Interface* pointer_ = nullptr;
};

}  // namespace ShellLinks
