#pragma once

#include "platform/core/error.h"

#include <QString>

// Checks of the replies of the kit and of the fiscal-document server for the text "EXCEPTION".

// A reply that reports an error: the kind (the field after the first delimiter; callers test some
// kinds by name) and the server's message (the rest after the next delimiter). The message is the
// kind, one blank and the server's message.
class ErroManagerEdoc : public platform::Error
{
public:
    ErroManagerEdoc(const QString& tipo, const QString& mensagemServidor)
        : platform::Error(tipo + QLatin1Char(' ') + mensagemServidor), m_tipo(tipo), m_mensagem(mensagemServidor)
    {
    }
    const QString& tipo() const { return m_tipo; }
    const QString& mensagemServidor() const { return m_mensagem; }

private:
    QString m_tipo;
    QString m_mensagem;
};

// True when the reply holds "EXCEPTION" in any letter case; raises nothing.
bool validaExceptionSemRetornarExcecao(const QString& retorno);

// Raises ErroManagerEdoc when the reply holds "EXCEPTION" in any letter case: the kind is the field
// after the first delimiter, the message the rest after the next delimiter ("EXCEPTION|Erro|texto"
// with "|" gives "Erro texto"). Without the delimiter (or with an empty one) the kind is empty and
// the message the whole rest, so the text is one blank and the reply.
void validaException(const QString& retorno, const QString& delimitador);

// The fiscal-document server's status text, read as validarStatus reads it. `saltoCodigo` characters
// after "SCAN=" and "NORMAL=" are skipped (the kit-mode manager drops the code and its separator,
// the server-mode manager shows them: 0).
struct StatusServidor
{
    QString ambiente;
    QString modo;
    // The mode-list entry of the mode: 0 Normal, 1 FS-DA, 2 SVC-AN or SVC-RS, 3 EPEC; -1 for another
    // mode, which leaves the list as it is.
    int indiceModo = -1;
    QString situacaoScan;
    QString situacaoSefaz;
};
StatusServidor lerStatusServidor(const QString& retorno, int saltoCodigo = 4);

// The text after the first delimiter, trimmed (validarModo's line).
QString textoAposDelimitador(const QString& retorno, const QString& delimitador);
