#pragma once

#include <QString>
#include <QVariantMap>
#include <vector>

namespace report {
class Document;
}

// The conference copies the manager prints itself for documents the fiscal-document server cannot
// render (not issued yet), and the cancelled copy of a note: `Relatorio` (NF-e), `RelatorioNFSe`,
// `DacteConferencia` and `ppRCT` (the DACTE of a CT-e typed by hand). One page per document; each
// names on its own page whether it is a copy for conference or a cancelled one.

// One note as the copy reads it: the header row (upper-case columns of the note), its items
// (CODIGO_PRODUTO, DESCRICAO, UNIDADE, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) and its
// instalments of positive value (`Q_DanfeConferenciaFatura`: NUMERO_FATURA, VENCIMENTO, VALOR).
struct NotaConferencia
{
    QVariantMap nota;
    std::vector<QVariantMap> itens;
    std::vector<QVariantMap> faturas;
    bool cancelada = false; // the copy reads "Documento" / " " / "Cancelado"
};

// The three labels of the note's copy (`ppLabel75`, `ppLabel76`, `ppLabel77`).
struct RotulosConferencia
{
    QString documento;
    QString para;
    QString conferencia;
};
RotulosConferencia rotulosConferencia(bool cancelada);

// `Relatorio` (NF-e) or `RelatorioNFSe`: A4, one page per note.
report::Document relatorioDanfeConferencia(const std::vector<NotaConferencia>& notas, bool nfse);

// One CT-e as the DACTE copy reads it: the CT-e row (`Q_DacteConferencia`), its documents
// (`Q_DocDacte`: NFE_CHAVE_ACESSO, TIPO_DOCUMENTO "NFe" or "NF", DOCUMENTO_DESCRICAO,
// CPF_CNPJ_EMITENTE, SERIE_NUMERO), its services (`Q_ServicoDacte`: DESCRICAO, VALOR) and the
// carriers of its vehicles (`Q_DacteTransportador`: PLACA, UF, RENAVAM, NOME, CPF_CNPJ, RNTRC,
// PROPRIEDADE, TARA, CAPACIDADE_KG).
struct CTeConferencia
{
    QVariantMap cte;
    std::vector<QVariantMap> documentos;
    std::vector<QVariantMap> servicos;
    std::vector<QVariantMap> transportadores;
};

// The amounts of the copy as the CT-e query formats them ("#,0.00": "1.234,56"): ICMS_BASE_CALCULO,
// ICMS_ALIQUOTA, ICMS_ALIQUOTA_REDUCAO, ICMS_VALOR, VALOR_TOTAL_CARGA, CTESUB_VALOR_DOCUMENTO,
// VALOR_PRESTACAO_SERV_RECEBER and VALOR_PREST_SERVICO_TOTAL; empty for a null value.
QString valorDacteConferencia(const QVariantMap& cte, const QString& coluna);

// `DacteConferencia`, or `ppRCT` when `manual`: one page per CT-e, each header with the company
// logo and its copy counter "1/" + n, n counting up from `contador` (which the caller resets to 0
// before each preview) and left at the last value.
report::Document relatorioDacteConferencia(const std::vector<CTeConferencia>& ctes, bool manual, int& contador);

// The rows of the documents of a key list of MERVA.CLAUSULA_IN: the notes (`Q_DanfeConferencia`)
// with their items and instalments, in the order of their ids; the CT-e (`Q_DacteConferencia`) whose category's
// manual flag is `manual`, with their documents, services and carriers.
std::vector<NotaConferencia> lerNotasConferencia(int chaveLista);
std::vector<CTeConferencia> lerCTesConferencia(int chaveLista, bool manual);
