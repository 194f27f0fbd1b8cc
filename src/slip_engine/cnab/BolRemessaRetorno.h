#pragma once

// The collection of slips behind the banks' remittance and return files.

#include "BolCobranca.h"
#include "slip_engine_export.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <typeinfo>
#include <vector>

namespace slip {

// A list that owns its slips and frees them with itself.
class SLIP_ENGINE_EXPORT TBolTituloList
{
public:
    TBolTituloList() = default;
    ~TBolTituloList();
    TBolTituloList(const TBolTituloList&) = delete;
    TBolTituloList& operator=(const TBolTituloList&) = delete;

    int Count() const { return int(m_titulos.size()); }
    bool isEmpty() const { return m_titulos.empty(); }

    // An index outside the list raises SlipError.
    TBolTitulo& Items(int Index);
    const TBolTitulo& Items(int Index) const;
    // Stores the slip at Index, which the list then owns, and frees the one it replaces.
    void setItems(int Index, std::unique_ptr<TBolTitulo> ATitulo);

    // Appends an owner-less copy of ATitulo (through Assign) and returns its index; the caller keeps
    // ATitulo.
    int Add(const TBolTitulo& ATitulo);
    // Inserts the slip itself (0 <= Index <= Count); the list takes it over from any parent it had.
    void Insert(int Index, std::unique_ptr<TBolTitulo> ATitulo);
    // Removes and frees the slip; its former index, or -1 when the list does not hold it.
    int Remove(const TBolTitulo* ATitulo);
    int IndexOf(const TBolTitulo* ATitulo) const;
    void Clear();

    // The index of the first slip at or after AStartAt that is a T (exactly a T with AExact);
    // -1 when there is none.
    template <typename T> int FindInstanceOf(bool AExact, int AStartAt) const
    {
        for (int i = AStartAt < 0 ? 0 : AStartAt; i < Count(); ++i) {
            const TBolTitulo& t = *m_titulos[std::size_t(i)];
            if (AExact ? typeid(t) == typeid(T) : dynamic_cast<const T*>(&t) != nullptr)
                return i;
        }
        return -1;
    }

private:
    std::size_t indiceValido(int Index, int limite) const;
    static std::unique_ptr<TBolTitulo> semDono(std::unique_ptr<TBolTitulo> ATitulo);

    std::vector<std::unique_ptr<TBolTitulo>> m_titulos;
};

// One remittance or return file: its slips and what the file says of itself. The layouts belong to
// the bank of the slips; this component finds the bank and hands it the file as lines.
class SLIP_ENGINE_EXPORT TBolCobranca : public QObject
{
public:
    explicit TBolCobranca(QObject* AOwner = nullptr);

    QString NomeArquivo;
    int NumeroArquivo = 0;
    QDateTime DataArquivo;
    TLayoutArquivo LayoutArquivo = TLayoutArquivo::laCNAB400;
    TTipoMovimento TipoMovimento = TTipoMovimento::tmRetorno;

    TBolTituloList& Titulos() { return m_titulos; }
    const TBolTituloList& Titulos() const { return m_titulos; }

    // Writes the remittance file NomeArquivo for the bank of the first slip and answers true; a bank
    // without remittance (or without one in LayoutArquivo) raises, naming itself. Rules registered
    // from outside may still answer false, and then no file is written.
    bool GerarRemessa();

    // Reads the return file NomeArquivo into Titulos once the whole file has been found to follow
    // its bank's layout, and answers true. Anything else raises: a file that breaks the layout
    // raises RetornoInvalido naming the line and the field, and leaves Titulos empty.
    bool LerRetorno();

    // A plain-text account of the file and of each slip.
    QStringList GerarRelatorio() const;
    QStringList Relatorio() const { return GerarRelatorio(); }

private:
    TBolTituloList m_titulos;
};

} // namespace slip
