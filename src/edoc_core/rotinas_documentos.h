#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"

#include <QString>

namespace db {
class DataSet;
} // namespace db

// Small routines of the kit-mode manager that the NF-e, NFS-e, CT-e and report pages share.

// The billing ('FA') addresses of the invoice's recipient ('D') and of its carrier ('T'), each kind
// joined by ",", and the invoice's number.
struct EmailsNotaFiscal
{
    QString emailsDestinatario;
    QString numeroDocumento;
    QString emailsTransportadora;
};
EmailsNotaFiscal buscarEmailsNotaFiscal(int id_nota);
void buscarEmailsNotaFiscal(int id_nota, QString& emailsDestinatario, QString& numeroDocumento,
                            QString& emailsTransportadora);

// The e-mail lines of a note's TX2 (nfe.id_nota): the recipients, the carriers in blind copy, the
// subject, the text and, for an NF-e, the PDF attached. Nothing when neither has an address. The
// NFS-e's addresses are separated by ";".
void incluirEmailNFeTX2(TNFe& nfe);
void incluirEmailNFSeTX2(TNFe& nfe);

// Q_ParametrosVendas of the managers (parameter CODIGO_EMPRESA): the company's sales parameters
// the cancellation reads (trip monitoring in use only for the layout 'R', IMPRIME_RECIBO_PGTO_ENTREGA,
// UTILIZA_NFE, INTEGRA_SAFE_TRACE, NAO_ENVIAR_TRANSP_OP_INTERMUN, ID_DOCUMENTO_TERMO_COMPROMISSO,
// TIPO_PESSOA).
QString sqlParametrosVendas();

// TIPO_DOCUMENTO and CODIGO_EMPRESA of an invoice; 0 when it does not exist.
double buscarTipoDocumentoNota(double id_nota);
double buscarEmpresaNota(double id_nota);
// CODIGO_EMPRESA of a point-of-sale coupon, read on the point-of-sale connection `conexao`.
double buscarEmpresaCupom(double id_cupom, const QString& conexao);

// The CT-e page's cancellation check over its selection (id_cte, numero_documento, situacao,
// forma_emissao): only authorised CT-e, at least one, and a CT-e issued in code 3 only while the
// issue mode chosen on the page (`formaEmissao`, the CT-e list's codes) is code 3. Warns and aborts
// silently.
void validarCancelamentoCTe(db::DataSet& query, const TFormaEmissao& formaEmissao);
// 'P' and the trimmed database user as the transmitting user, for a CT-e in typing or in process:
// an answer that leaves a CT-e in process never takes back what another answer settled.
void setarSituacaoCTeProcessamento(double id_cte);
// The claims of a CT-e before it goes out (reserva_documento.h): from typing for a send, from
// authorised for a cancellation; false when another desktop has it. A claimed CT-e nothing was
// transmitted for goes back to typing.
bool reservarCTeParaEnvio(double id_cte);
bool reservarCTeParaCancelamento(double id_cte);
void devolverCTeParaDigitacao(double id_cte);

// Whether the company asks for ICMS collection guides on cattle purchase orders and the order
// has one.
bool verificarGuiaRecolhimento(double id_ordem_compra_gado, double codigo_empresa);
