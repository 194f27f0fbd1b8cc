#pragma once

#include "edoc_core/excecao_retorno.h"
#include "edoc_core/paineis_manager.h"

#include <QString>

class ClienteManagerEdoc;

namespace db {
class DataSet;
} // namespace db

// What the fiscal-document server says of itself, as the server-mode manager reads it: the
// service status, the current issue mode of its configuration and the certificate's expiry.

// The NF-e side's reading is lerStatusServidor (excecao_retorno.h) with the code shown.
// The MDF-e reading (lerStatusMDFe): the environment and lblSefaz (situacaoSefaz); the mode is the first 6 characters after "MODOATUAL=" when
// its first 10 hold "NORMAL" (any case), else 12; lblSefaz skips the three-digit code and its
// separator after "NORMAL=".
StatusServidor lerStatusMDFe(const QString& retorno);
// The NF-e mode list's entry of the configuration's "ModoOperacao": "NORMAL" 0, "FSDA"/"FS" 1,
// "SVCAN"/"SVCRS" 2, "EPEC" 3, any case; −1 for any other word (the list stays as it is).
int indiceModoNFe(const QString& palavra);

// The value of `nome` (any case) in a reply of name=value lines; empty when absent.
QString valorConfiguracao(const QString& resposta, const QString& nome);

// The certificate expiry warning of a page ("nfe", "cte", "mdfe" or "nfse") as the server reports
// it for the company of `parametros` (Q_Parametros: EDOC_GRUPO, CNPJ, CIDADE,
// QTD_DIAS_NOTIFICACAO): the date in lblInfoDataCertificado, and a warning when fewer days than
// the window are left, counted from the database server's date. Never raises: a failure shows the
// error box and the form goes on.
void VerificaVencimentoCertificadoServidor(const QString& tipo, ClienteManagerEdoc& cliente,
                                           const db::DataSet& parametros, IPainelCertificado& painel);
