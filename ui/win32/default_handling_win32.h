#pragma once

/// Set by the layer's default handling of a message that the dialog manager should
/// handle itself (painting, messages no map takes); the dialog procedure clears it
/// before each message and reads it after.
extern thread_local bool t_leaveToSystem;
