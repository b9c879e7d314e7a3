/*
 * Attaches an accessible name to a window's client object through oleacc's annotation service, and
 * removes it again. Each call creates the service anew through COM, sets or clears the one name
 * property on the window's own client object, and releases it. When creation fails, as where the
 * thread has no COM, the call does nothing.
 */
#include "windows/win32/accessible_name.h"

#include <oleacc.h>

namespace azl::win32 {
namespace {

// The GUIDs of the annotation service, as oleacc.h declares them; defined
// here because the import libraries define some of oleacc's GUIDs twice.
constexpr GUID kAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kIAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kNameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

// Returns a reference the caller must Release, or null when CoCreateInstance fails.
IAccPropServices* Services() {
  IAccPropServices* services = nullptr;
  if (FAILED(CoCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                              reinterpret_cast<void**>(&services)))) {
    return nullptr;
  }
  return services;
}

}  // namespace

void AnnotateName(HWND control, const std::wstring& name) {
  IAccPropServices* services = Services();
  if (services == nullptr) return;
  services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kNameProperty,
                           name.c_str());
  services->Release();
}

void ClearNameAnnotation(HWND control) {
  IAccPropServices* services = Services();
  if (services == nullptr) return;
  // ClearHwndProps takes an array of property ids; the count of one clears the name alone, leaving
  // any other annotations on the control.
  MSAAPROPID property = kNameProperty;
  services->ClearHwndProps(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property, 1);
  services->Release();
}

}  // namespace azl::win32
