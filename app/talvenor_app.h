#pragma once

#include <filesystem>
#include <optional>

#include "archive/request_key.h"
#include "ui/afxwin.h"

/// The request tool's application object: starts the sockets layer and runs the
/// request dialog as its main window.
class CTalvenorApp : public CWinApp {
 public:
  CTalvenorApp();
  ~CTalvenorApp() override;

  const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
  static const MessageMap* ThisMessageMap();

  /// Reads the request key setting, then runs the request dialog modally with it. When
  /// the sockets layer cannot start, shows only the sockets message; when the key
  /// setting is missing or broken, only a message naming the file and what is wrong;
  /// after either the exit code (m_nExitCode) is 1, after the dialog 0.
  /// Always FALSE, so the process ends afterwards.
  BOOL InitInstance() override;

  /// The request key setting read at start-up; empty: the one beside the program.
  std::filesystem::path m_requestKeyPath;

 private:
  std::optional<RequestKey> m_requestKey;
};

extern CTalvenorApp theApp;
