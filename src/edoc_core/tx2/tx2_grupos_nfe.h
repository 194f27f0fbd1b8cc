#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class IExibirLog;

namespace db {
class Query;
} // namespace db

// The optional and repeated groups of an NF-e's TX2 that the note builder calls. Their queries are
// the note builder's (their text follows the note views); each builder binds the parameters that
// the query names, opens it, walks it and closes it again, also after an error. Database errors
// propagate to the note builder.
struct ConsultasGruposNFe
{
    db::Query* Q_TagsNFeAutorizaXML = nullptr;                    // :id_nota
    db::Query* Q_TagsNFeItemExportacao = nullptr;                 // :id_item_nota
    db::Query* Q_DetExportIndireta = nullptr;                     // :id_item_nota
    db::Query* Q_buscaDrawBack = nullptr;                         // :id_item_nota, column numero_drawnback
    db::Query* Q_TagsNFeItemIndicadorOrigemCombustivel = nullptr; // :id_item_nota
    // Payment parts, bound with those of :id_nota, :ENVIOU_B25C, :CNPJ_INTERMED, :EMPRESA, :MODELO,
    // :AMBIENTE and :ID_PERFIL they name.
    db::Query* Q_TagsNFePagamentoCartao = nullptr;
    db::Query* Q_ParteNFe = nullptr;
    db::Query* Q_Parte_YB = nullptr;
};

// Per entity authorised to download the XML: "INCLUIRPARTE=AUTXML", its fields, "SALVARPARTE=AUTXML".
void incluirGrupoAutXML(QStringList& linhas, db::Query& Q_TagsNFeAutorizaXML, int id_nota);
// The item's export fields, appended to the item's open block.
void incluirGrupoExportacaoItem(QStringList& linhas, db::Query& Q_TagsNFeItemExportacao, int id_item_nota);
// One "detExport" part per indirect-export origin, each with the item's drawback number when it
// has one; without origins, a "detExport" part holding only the drawback number, when there is one.
void incluirGrupoExportacaoIndireta(QStringList& linhas, db::Query& Q_DetExportIndireta,
                                    db::Query& Q_buscaDrawBack, int id_item_nota);
// One "LA18" part per fuel-origin row of the item. The import declaration is not repeated after
// each: the item builder writes it once for the item.
void incluirGrupoImportacao(QStringList& linhas, db::Query& Q_TagsNFeItemIndicadorOrigemCombustivel,
                            int id_item_nota);

// What the payment parts ask of the note builder's neighbours.
struct ContextoPagamentoNFe
{
    // The text of the manager's environment label ("Produção", "Homologação"), maybe empty.
    QString rotuloAmbiente;
    // The environment the fiscal-document server's status reports, for an empty label.
    std::function<QString()> ambienteServidor;
    std::function<double(int id_nota)> empresaNota;
    std::function<QString(int id_nota)> modeloDocumentoNota;
    // 1 for an outbound note.
    std::function<int(int id_nota)> tipoDocumentoNota;
    std::function<QString(int id_nota)> cnpjIntermediador;
    std::function<QString(int id_nota)> perfilIntermediador;
    // Puts the note back in typing.
    std::function<void(int id_nota)> voltarDigitacao;
    IExibirLog* log = nullptr;
};

// The payment parts "YA" and the intermediary part "YB" of a note. The intermediary indicator
// comes from the lines already written (indIntermed_B25c=1); before technical note 2020.006 is in
// force a note without card payment loses that line. A card payment coded 16 to 19 before the note's
// validity date logs in red, puts the note back in typing and aborts silently.
void incluirGrupoPagamento(QStringList& linhas, const ConsultasGruposNFe& consultas, int id_nota_fiscal,
                           const ContextoPagamentoNFe& contexto);

// Individual issuers issue in series 920 to 969 only.
void validarSerieEmitentePessoaFisica(int serie, bool pessoa_fisica);
