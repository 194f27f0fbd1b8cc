#pragma once

#include "frame/situacao_documento.h"

#include <QObject>
#include <QVariant>
#include <optional>

class QWidget;
namespace db {
class Field;
class Query;
} // namespace db

namespace mdfe {

// What the manifest reads of the list that holds it.
class SelecaoLista
{
public:
    virtual ~SelecaoLista() = default;
    // The company chosen in the list; null when none is.
    virtual QVariant empresaSelecionada() const = 0;
    // The emitter entity's code chosen in the list; 0 when none is.
    virtual double emitenteSelecionado() const = 0;
};

// What the manifest reads of the editor, which registers itself for as long as it lives.
class EdicaoManifesto
{
public:
    virtual ~EdicaoManifesto() = default;
    virtual bool mostrando() const = 0;
    // CODIGO_ORGAO_SEFAZ of the loading and unloading states chosen on screen (null when none is
    // chosen); no value when the screen holds no state list.
    virtual std::optional<QVariant> orgaoUfInicial() const = 0;
    virtual std::optional<QVariant> orgaoUfFinal() const = 0;
    // Where a missing predominant product sends the focus; null when there is no such control.
    virtual QWidget* controleProduto() const = 0;
};

// One manifest as the workspace lists and edits it: its row (the list's query, whose current row
// is the manifest), the detail data sets that hang on its ID_MDFE, and the rules every poster and
// every screen of the manifest obey: the defaults of a new manifest, the checks of every post, the
// emitter with its numbering, release for issue and return to typing.
//
// The list creates it over its MainTable and owns it; the editor is handed it and binds its pages
// to the row and the detail data sets. Neither form reads the other: the list answers for the
// company and emitter chosen (SelecaoLista), the editor for what its screen shows
// (EdicaoManifesto).
class Manifesto : public QObject
{
    Q_OBJECT
public:
    Manifesto(db::Query& linha, const SelecaoLista& lista, QObject* parent = nullptr);
    ~Manifesto() override;

    void setEdicao(EdicaoManifesto* edicao) { m_edicao = edicao; }
    // Whether the editor is showing the manifest.
    bool emEdicao() const;

    // The manifest row, in cached updates, written by UPD_MainTable.
    db::Query& linha() const { return m_linha; }
    db::Field& campo(const char* nome) const;
    QVariant id() const;
    std::optional<frame::SituacaoDocumento> situacao() const;
    std::optional<frame::SituacaoFechamento> fechamento() const;
    double emitenteSelecionado() const { return m_lista.emitenteSelecionado(); }

    // The detail data sets: cached updates with update statements, filtered by :ID_MDFE; a new
    // row takes its key from its sequence and this manifest's ID_MDFE. Q_Totais only reads.
    db::Query* const Q_Documentos;
    db::Query* const Q_Motorista;
    db::Query* const Q_ValePedagio;
    db::Query* const Q_MDfeCiot;
    db::Query* const Q_Lacre;
    db::Query* const Q_Percurso;
    db::Query* const Q_Contratante;
    db::Query* const Q_mdfe_seguro;
    db::Query* const Q_PagamentoFrete;
    db::Query* const Q_Totais;

    // Closes and opens a data set with this manifest's ID_MDFE.
    void reabre(db::Query& detalhe) const;
    // Reads the counts and sums of the manifest's stored documents again (Q_Totais) and, with the
    // row in edit or insert, puts them into it: the counts always, the cargo value and weight when
    // `sempre` or while they are 0 (a value or weight the user typed stays).
    void atualizaTotais(bool sempre);

    // The defaults of a new row (the list's MainTableAfterInsert). Without a transmission
    // environment for the company the insert is cancelled and the action stops.
    void preenchePadroes();
    // The checks of every post of the row, whoever posts it (the list's MainTableBeforePost).
    void verificaGravacao();

    // Loads the emitter of EMITENTE_CODIGO_ENTIDADE into the row and, while the manifest has no
    // number, its category, model and series; then draws the number when it can.
    void carregaDadosEmitente();
    qint64 GeraNumeroMdfe(const QString& vSerie, const QString& vEspecie, double vEntidade) const;
    // False, after saying so, when a new manifest's emitter belongs to a company other than the
    // one chosen in the list.
    bool validaEmpresaEmitente() const;

    // Release for issue and return to typing.
    void validaContratante();
    // Layout 3.00 of the MDF-e has no place for paper CT and NF: a manifest carrying any is not
    // released, and the warning names them (the editor keeps their sub-forms for existing data).
    void validaDocumentosEmPapel();
    // The owners of its vehicles other than the emitter go out with their CPF or CNPJ: one whose
    // check digits are wrong (the authority would refuse the manifest) stops the release, naming
    // the vehicle and the owner.
    void validaProprietarios();
    void validaAverbacao();
    // Runs the checks of a release, then toggles the closing state when the operation fits it.
    void fecharReabrirMDFe(frame::OperacaoFechamento operacao, qint64 idMdfe);
    // The release button's work once the row is saved: warns and answers false for a manifest no
    // longer in typing; otherwise toggles the closing state, reads the row again and puts it into
    // edit, with its contracting parties read again.
    bool liberaOuRetornaDigitacao();

private:
    [[noreturn]] void exigeProduto(const QString& mensagem, bool caladoComFoco) const;

    db::Query& m_linha;
    const SelecaoLista& m_lista;
    EdicaoManifesto* m_edicao = nullptr;
};

} // namespace mdfe
