#pragma once

#include <QString>

class ClienteManagerEdoc;
class IExibirLog;

// The e-mail of one document sent again through the fiscal-document server (enviarEmailNFe,
// enviarEmailCTe, enviarEmailNFSe): one routine, the three kinds differing only in their path,
// subject, text, fields and log texts.
enum class TipoEmailDocumento { NFe, CTe, NFSe };

struct DocumentoEmail
{
    // The access key (NF-e, CT-e) or the server's handle (NFS-e).
    QString chave;
    QString numero;
    // The addressee: its name for the log and the entity whose 'FA' addresses receive it.
    QString nome;
    double entidade = 0;
    // NFS-e: the company's CNPJ and city.
    QString cnpj;
    QString cidade;
};

// One POST per 'FA' address of the entity (MERVA_VEN.ENTIDADE_EMAIL), the name=value lines sent as
// one encoded block; a success line in green per address, the no-address line in red when the
// entity has none. A failure ends this document's mail with its message in red; nothing is raised.
void enviarEmailDocumento(TipoEmailDocumento tipo, ClienteManagerEdoc& cliente, IExibirLog& log,
                          const DocumentoEmail& documento);
