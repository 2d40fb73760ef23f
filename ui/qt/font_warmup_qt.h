#pragma once

// The font configuration, loaded ahead of the first font lookup.
//
// Qt's first font lookup makes fontconfig read its configuration: some fifty XML
// files on a Debian system and the font caches. That is the largest single piece
// of the request tool's start-up, and it needs nothing from Qt, so it can run on a
// second thread while the main thread connects to the display and loads the
// platform plugin.

/// Starts loading fontconfig's configuration on a second thread; does nothing when
/// it has been started before.
void StartFontConfigurationLoad();
/// Returns once the load started by StartFontConfigurationLoad has ended (at once
/// when none was started). Called before the first font lookup, so that the main
/// thread does not load the same configuration a second time meanwhile.
void WaitForFontConfiguration();
