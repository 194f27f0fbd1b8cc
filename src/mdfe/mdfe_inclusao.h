#pragma once

#include <QObject>
#include <QVariant>
#include <functional>
#include <initializer_list>

class TF_MDFeDetalheSeguro;
namespace db {
class DataSet;
class Query;
} // namespace db

namespace mdfe {

class EditorDocumentos;
class PaginaDocumentos;
class PaginaTransporte;

// The bulk work of the manifest editor's documents: a whole romaneio (its NF-e, vehicle and driver)
// or a whole CT-e trip (its CT-e, vehicles and drivers) comes in at once and goes away together,
// and the data that travels with the manifest's CT-e (RNTRC, CIOT, toll vouchers, insurance with
// its endorsements, contracting parties) is copied into the manifest's own tables.
class InclusaoDocumentos : public QObject
{
    Q_OBJECT
public:
    struct Dados
    {
        PaginaDocumentos* documentos;
        PaginaTransporte* transporte;
        db::Query* motorista;
        db::Query* ciot;
        db::Query* valePedagio;
        db::Query* seguro;
        db::Query* contratante;
        TF_MDFeDetalheSeguro* formSeguro;
        // Reopens the details and totals, copies the totals into the manifest row and saves it.
        std::function<void()> atualizaDetalhesTotais;
    };

    InclusaoDocumentos(EditorDocumentos& editor, const Dados& dados, QObject* parent = nullptr);
    ~InclusaoDocumentos() override;

    // Existence checks of the import, each on the manifest.
    db::Query* q_validaCiot;
    db::Query* Q_ValidaSeguro;
    db::Query* Q_ValidaAverbacao;
    db::Query* q_validaContratante;

    // On "NFe" a romaneio, on "CTe" a trip, chosen in the search dialog.
    void btnIncluirRomaneioViagemClick();
    // All or nothing: a row refused by its checks undoes what this inclusion wrote.
    void incluiRomaneioViagem(qint64 id);
    void excluiDocumentosRomaneio(const QVariant& sequencialRomaneio);
    void excluiDocumentosViagem(const QVariant& idCteViagemPedido);
    // Repeatable: what the manifest already has is skipped (the RNTRC is overwritten).
    void importaDadosCTe();

private:
    db::DataSet& manifesto() const;
    QVariant idMdfe() const;
    bool abaNFe() const;
    void incluiRomaneio(qint64 romaneio);
    void incluiViagem(qint64 viagem);
    // A document field and the column of the included note or CT-e it takes.
    struct Copia
    {
        const char* para;
        const char* de;
    };
    // Adds one document row from the current row of `origem` (key, number, series, issue date and
    // the unloading municipality's name upper-cased from `municipio`, plus `campos`) and writes it.
    void gravaDocumento(const db::DataSet& origem, int modeloTipo, std::initializer_list<Copia> campos,
                        const char* municipio, const std::function<void(db::DataSet&)>& completa);
    void gravaMotorista(const db::Query& condutor);
    bool assumeVeiculoPrincipal(const QVariant& codigo);
    // Runs a group delete, then its end step, which runs also when the delete failed.
    void excluiEmGrupo(const std::function<void()>& exclui);
    void fimExclusao();
    void importaCiot(db::Query& ctes);
    void importaValesPedagio();
    void importaSeguros();
    void importaContratantes(db::Query& ctes);

    EditorDocumentos& m_editor;
    Dados m_dados;
};

} // namespace mdfe
