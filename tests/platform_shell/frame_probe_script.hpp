#pragma once
// Page script, for the body of an async function, that puts two frames in
// the document: `refused`, of another origin (a data: address that sets
// parent.frameRan if it ever runs), and `ours`, the application's own page,
// awaited until it has loaded.

namespace fw::test {

inline constexpr const char* frame_probe_script = R"(
const refused = document.createElement('iframe');
refused.src = 'data:text/html,<script>parent.frameRan = true<\/script>';
document.body.appendChild(refused);
const ours = document.createElement('iframe');
await new Promise((done) => {
  ours.onload = done;
  ours.src = '/index.html#frame';
  document.body.appendChild(ours);
});
)";

}  // namespace fw::test
