#pragma once

#include <QString>

// Checks of the replies of the kit and of the fiscal-document server for the text "EXCEPTION".

// True when the reply holds "EXCEPTION" in any letter case; raises nothing.
bool validaExceptionSemRetornarExcecao(const QString& retorno);

// Raises when the reply holds "EXCEPTION" in any letter case: the message is the field after the
// first delimiter, one blank and the rest after the next delimiter ("EXCEPTION|Erro|texto" with "|"
// gives "Erro texto"). Without the delimiter (or with an empty one) the message is one blank and the
// whole rest.
void validaException(const QString& retorno, const QString& delimitador);

// The fiscal-document server's status text, read as validarStatus reads it.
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
StatusServidor lerStatusServidor(const QString& retorno);

// The text after the first delimiter, trimmed (validarModo's line).
QString textoAposDelimitador(const QString& retorno, const QString& delimitador);
