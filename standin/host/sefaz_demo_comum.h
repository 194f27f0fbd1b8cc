#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>

class QTemporaryDir;

namespace db {
class Connection;
class Database;
class Params;
}

namespace kit {
class IComponenteKit;
}

namespace host::sefaz_demo {

// The demo's documents of each kind that its data gives as authorised (or closed, cancelled, in
// process), sent to the authority reached by the kit's transport in use; see semearSefazDemonstracao.
void semearMDFe(db::Database& banco, const QTemporaryDir& pastaIni);
void semearNFe(db::Database& banco, const QTemporaryDir& pastaIni);
void semearCTe(db::Database& banco, const QTemporaryDir& pastaIni);

// The authorised documents of the companies working through the fiscal-document server, as that
// server keeps them in `arquivoDocumentos` between runs (its documents, by kind and key, replaced).
void entregarAoServidor(db::Connection& conexao, const QString& arquivoDocumentos);

// The send's progress lines are of no use at set-up; its failures are named on the error output.
class LogDescartado final : public IExibirLog
{
public:
    void exibirLog(const QString&, const QColor&) override {}
};

db::Params parametroInteiro(const QString& nome, int valor);

// The company whose documents are sent next: the session's company and the parameters the send reads.
void usarEmpresa(db::Connection& conexao, int empresa);

// The company's component as the workspace configures it, from a copy in `pasta` of the user's INI
// (`arquivoIni`) without the authority's certificate: that is made only when the services start,
// and the in-process authority is reached without TLS.
void configurarComponente(kit::IComponenteKit& componente, const QTemporaryDir& pasta, const QString& arquivoIni);

// The digits of the CNPJ the key of a document names as its emitter.
QString cnpjDaChave(const QString& chave);
// Whether the key names the company whose parameters are loaded (usarEmpresa) as its emitter.
bool chaveDaEmpresaAtual(const QString& chave);

} // namespace host::sefaz_demo
