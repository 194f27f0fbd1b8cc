#pragma once

#include "billing/json_ordenado.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace db {
class DataSet;
} // namespace db

namespace billing {

// The JSON type of an API field.
enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

// One field of the bank-slip API's JSON: the data-set column that feeds it (empty when none), its
// key and its type.
class TDeDadosParaJSON
{
public:
    TDeDadosParaJSON(QString ANomeColunaDataSet, QString ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
        : m_coluna(std::move(ANomeColunaDataSet)), m_chave(std::move(ANomeColunaAPI)),
          m_tipo(ATipoDoCampoJSon)
    {}

    const QString& NomeColunaDataSet() const { return m_coluna; }
    const QString& NomeColunaAPI() const { return m_chave; }
    TJSONTipoCampo TipoDoCampoJSON() const { return m_tipo; }
    void SetNomeColunaDataSet(const QString& valor) { m_coluna = valor; }
    void SetNomeColunaAPI(const QString& valor) { m_chave = valor; }
    void SetTipoDoCampoJSON(TJSONTipoCampo valor) { m_tipo = valor; }

private:
    QString m_coluna;
    QString m_chave;
    TJSONTipoCampo m_tipo;
};

// An ordered list of mapping records, each under a key (lookups ignore case; several may share the
// empty key). The list owns its records.
class ListaDeDadosParaJSON
{
public:
    void adicionar(const QString& chave, std::unique_ptr<TDeDadosParaJSON> registro);
    int count() const { return int(m_itens.size()); }
    const QString& chave(int i) const { return m_itens.at(size_t(i)).first; }
    const TDeDadosParaJSON& registro(int i) const { return *m_itens.at(size_t(i)).second; }
    int indexOf(const QString& chave) const; // -1 when absent

private:
    std::vector<std::pair<QString, std::unique_ptr<TDeDadosParaJSON>>> m_itens;
};

// The five lists, built once on first use, in this order: the slip fields of the registration
// request, the print request's field, and the key lists of the API's beneficiary, account and
// agreement resources (no operation reads those three).
const ListaDeDadosParaJSON& ListaCamposBoleto();
const ListaDeDadosParaJSON& ListaCamposImpressao();
const ListaDeDadosParaJSON& ListaCamposCedente();
const ListaDeDadosParaJSON& ListaCamposConta();
const ListaDeDadosParaJSON& ListaCamposConvenio();

// Which request a row is converted for: a few types are written differently in each.
enum class RequisicaoJSON { Registro, Impressao };

// The current row of `dados` as one JSON object: each record of the list in order, its column
// looked up by name (ignoring case) and written as its type says; a column absent from the row
// gives the type's empty value. Texts are the columns' display texts, so dates travel in the
// short date format.
ObjetoJson DadosParaJSON(const db::DataSet& dados, const ListaDeDadosParaJSON& lista,
                         RequisicaoJSON requisicao);

} // namespace billing
