// JavaScriptCore's engine torn down inside a process of ours. WebKit
// releases its own shared pointers then (as it does when it lets go of the
// context it reads page messages with); were our copies of the standard
// library's inline functions exported, the library would run them on its
// objects, which carry no RTTI, and the sanitizer build's vptr check would
// end the process.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <memory>

namespace fw {
namespace {

TEST(JavaScriptVm, EngineTeardownRunsOnlyTheEnginesOwnCode) {
  // This process uses shared pointers of its own, so its copies exist.
  auto ours = std::make_shared<int>(7);
  for (int round = 0; round < 2; ++round) {
    JSCVirtualMachine* vm = jsc_virtual_machine_new();
    JSCContext* context = jsc_context_new_with_virtual_machine(vm);
    JSCValue* value = jsc_context_evaluate(context, "[1, 2, 3].map((n) => n * 2).join(',')", -1);
    char* text = jsc_value_to_string(value);
    EXPECT_STREQ(text, "2,4,6");
    g_free(text);
    g_object_unref(value);
    g_object_unref(context);
    g_object_unref(vm);
  }
  ours.reset();
}

}  // namespace
}  // namespace fw
