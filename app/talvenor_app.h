#pragma once

#include "ui/afxwin.h"

/// The request tool's application object: starts the sockets layer and runs the
/// request dialog as its main window.
class CTalvenorApp : public CWinApp {
 public:
  CTalvenorApp();
  ~CTalvenorApp() override;

  const MessageMap* GetMessageMap() const override { return ThisMessageMap(); }
  static const MessageMap* ThisMessageMap();

  /// Runs the request dialog modally; when the sockets layer cannot start, shows only
  /// the sockets message. Always FALSE, so the process ends afterwards.
  BOOL InitInstance() override;
};

extern CTalvenorApp theApp;
