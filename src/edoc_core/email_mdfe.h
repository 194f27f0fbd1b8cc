#pragma once

#include "edoc_core/exibir_log.h"

#include <QString>
#include <QStringList>

namespace db {
class DataSet;
} // namespace db

namespace kit {
class IComponenteKit;
class IKitMDFe;
} // namespace kit

// A mail attachment in the temporary folder, readable by its owner only (it holds the parties'
// fiscal data). A failure raises naming the file.
void gravarXmlTemporario(const QString& caminho, const QStringList& xml);

// A kit component's mail settings for one address: the company's SMTP settings and the address
// from `endereco` (SERVIDOR_SMTP, PORTA_SMTP, EMAIL_REMETENTE, USUARIO_AUT_SMTP, SENHA_EMAIL,
// EMAIL), no copies, the subject and the text.
void configurarEmailKit(kit::IComponenteKit& componente, db::DataSet& endereco, const QString& assunto,
                        const QString& mensagem);

// The e-mail of authorised manifests: the XML with the DAMDFE in PDF, through the MDF-e kit
// component's mail, to every billing ('FA') address of the manifest's parties (the recipients of
// its CT-e, invoices and other documents, and its emitter). Right after a send and on demand
// ("Reenvia Email").
// The billing ('FA') addresses of a manifest's parties (parameters ID_MDFE and CODIGO_EMPRESA;
// column EMAIL), one row per address, as both managers mail them.
QString sqlEnderecosEmailMDFe();

class EmailMDFe
{
public:
    EmailMDFe(kit::IKitMDFe& spdMDFe, IExibirLog& log);

    // Every manifest of `query` (CHAVE_ACESSO, ID_MDFE, SITUACAO_MDFE, ARQUIVO_MDFE, CODIGO_EMPRESA,
    // NUMERO_MDFE) from the first; after an authorisation only the authorised ones, without progress
    // lines.
    void gerenciaReenvioEmailsMDFe(db::DataSet& query, bool pEnviandoAposAutorizacao);

    // One manifest to all its recipients, one mail per address, with the company's mail settings:
    // its XML, its DAMDFE and the events registered for it (procEventoMDFe). Writing the files
    // raises; a failure after that ends this manifest's mailing with a red
    // line (the other manifests follow).
    void enviarEmailMDFe(const QString& chave_acesso, int id_mdfe, bool exibirProgresso, const QStringList& xml,
                         int codigo_empresa, const QString& numero_mdfe);

private:
    kit::IKitMDFe& m_spdMDFe;
    IExibirLog& m_log;
};
