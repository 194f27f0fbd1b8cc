#pragma once

#include <QString>

// What the document managers' routines tell the user, or ask: the four kinds of message box. The
// routines run without a window (tests, the server-mode cycles, the point-of-sale API), so they
// speak through this interface; the screens install the message dialogs at the module's start-up
// (edoc_frame/avisos_janela.h).
class IAvisosUsuario
{
public:
    virtual void informacao(const QString& texto) = 0;
    virtual void aviso(const QString& texto) = 0;
    virtual void erro(const QString& texto) = 0;
    // A yes-or-no question; true for yes.
    virtual bool pergunta(const QString& texto) = 0;

protected:
    ~IAvisosUsuario() = default;
};

// The notices of the process: the installed ones (the caller keeps them alive while installed;
// nullptr removes them). With none installed, a program without screens: the texts go to the Qt
// message log and every question is answered no, so that nothing is done that nobody confirmed.
void definirAvisosUsuario(IAvisosUsuario* avisos);
IAvisosUsuario& avisosUsuario();

class IExibirLog;

// A merged PDF that no program on this desktop opened: where it is, in the log and in a box, so the
// clerk finds it on every page alike ("DANFE gravado em /tmp/...").
void avisarPdfNaoAberto(IExibirLog& log, const QString& documento, const QString& caminho);
